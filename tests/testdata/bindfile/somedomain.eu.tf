resource "zarvok_dns_zone" "somedomain-eu" {
  name   = "somedomain-eu"
  zone   = "somedomain.eu."
  public = true
}

resource "zarvok_dns_recordset" "somedomain-eu-SOA" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "somedomain.eu."
  type    = "SOA"
  ttl     = "86400"
  data    = ["ns1.somedomain.eu. info.somedomain.eu. 1 3600 1800 3600000 600"]
}

resource "zarvok_dns_recordset" "somedomain-eu-MX" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "somedomain.eu."
  type    = "MX"
  ttl     = "86400"
  data    = ["10 mail.somedomain.eu."]
}

resource "zarvok_dns_recordset" "somedomain-eu-NS" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "somedomain.eu."
  type    = "NS"
  ttl     = "86400"
  data    = ["ns1.somedomain.eu."]
}

resource "zarvok_dns_recordset" "ns1-somedomain-eu-A" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "ns1.somedomain.eu."
  type    = "A"
  ttl     = "86400"
  data    = ["192.0.2.2"]
}

resource "zarvok_dns_recordset" "mail-somedomain-eu-A" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "mail.somedomain.eu."
  type    = "A"
  ttl     = "86400"
  data    = ["192.0.2.3"]
}

resource "zarvok_dns_recordset" "www-somedomain-eu-A" {
  zone_id = zarvok_dns_zone.somedomain-eu.id
  name    = "www.somedomain.eu."
  type    = "A"
  ttl     = "86400"
  data    = ["192.0.2.4"]
}
